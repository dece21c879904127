// Reads every .txt web tab of a folder (default ../shared/webtabs) and
// prints, a file a line, what the reader takes: systems read and skipped,
// the tuning and capo it found, and the file's lines that speak of a tuning
// or a capo, so the forms tabbers use can be counted against what is read.
//
//   webtab_survey [FOLDER]
#include "formats/webtab.h"
#include "song/tuning.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string lower(std::string s) {
    for (char &c : s) c = (char)tolower((unsigned char)c);
    return s;
}

// A line that speaks of the strings' tuning or a capo (a "Da Capo" is a
// repeat, not a capo).
bool speaks_of_tuning(const std::string &line) {
    std::string l = lower(line);
    if (l.find("da capo") != std::string::npos) return false;
    for (const char *w : {"tuning", "tuned", "tunning", "capo", "drop d", "drop-d", "dropped d",
                          "string to ", "string = ", "string: "})
        if (l.find(w) != std::string::npos) return true;
    size_t f = l.find_first_not_of(" (");
    return f != std::string::npos && f + 2 < l.size() && l[f] >= '1' && l[f] <= '6' &&
           l.find('=', f) != std::string::npos && l.find('=', f) < f + 5;
}

} // namespace

int main(int argc, char **argv) {
    std::string folder = argc > 1 ? argv[1] : "../shared/webtabs";
    std::vector<std::string> names;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0) names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    LEGEND slots[16] = {};
    int refused = 0, speaking = 0, tuned = 0, capoed = 0;
    for (const std::string &name : names) {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        WebTab tab = read_web_tab(text.data(), text.size(), slots);
        refused += tab.systems == 0;
        std::string said;
        std::istringstream lines(text);
        for (std::string l; std::getline(lines, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            if (speaks_of_tuning(l) && l.size() < 200) said += "\n    | " + l;
        }
        speaking += !said.empty();
        tuned += tab.stated_tuning;
        capoed += tab.capo > 0;
        printf("%s: %d systems%s%s%s%s\n", name.c_str(), tab.systems,
               tab.skipped.empty() ? "" : (", " + web_tab_skips(tab)).c_str(),
               tab.labels_tuning ? ((tab.stated_tuning ? ", stated tuning " : ", labels' tuning ") +
                                    tuning_text(tab.tuning))
                                       .c_str()
                                 : "",
               tab.capo >= 0 ? (", capo " + std::to_string(tab.capo)).c_str() : "", said.c_str());
    }
    printf("%zu files: %d with no system read, %d speak of a tuning or capo, "
           "a stated tuning taken from %d, a capo from %d\n",
           names.size(), refused, speaking, tuned, capoed);
    return 0;
}
