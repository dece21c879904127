/* Plays a terminal for bench/measure_terminal.py: feeds libvterm chunks of
 * output and prints the screen after each one.
 *
 * Input on stdin: chunks, each "ROWS COLS LENGTH\n" then LENGTH bytes (a
 * size that differs from the last one resizes the terminal first).
 * Output per chunk: "cursor ROW COL VISIBLE PENFG PENBG", then one line per
 * row of cells "CODEPOINT/FG/BG" separated by blanks. A colour is "d" (the
 * default), "iN" (palette index N) or "rRRGGBB".
 *
 * Built by the script itself: cc vterm_screens.c $(pkg-config --cflags --libs vterm)
 */
#include <stdio.h>
#include <stdlib.h>
#include <vterm.h>

static int cursor_visible = 1;

static int settermprop(VTermProp prop, VTermValue *val, void *user) {
    (void)user;
    if (prop == VTERM_PROP_CURSORVISIBLE) cursor_visible = val->boolean;
    return 1;
}

static void print_colour(const VTermColor *c, int background) {
    if (background ? VTERM_COLOR_IS_DEFAULT_BG(c) : VTERM_COLOR_IS_DEFAULT_FG(c))
        fputs("d", stdout);
    else if (VTERM_COLOR_IS_INDEXED(c))
        printf("i%d", c->indexed.idx);
    else
        printf("r%02x%02x%02x", c->rgb.red, c->rgb.green, c->rgb.blue);
}

int main(void) {
    int rows = 25, cols = 80;
    VTerm *vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, 1);
    VTermScreen *scr = vterm_obtain_screen(vt);
    VTermState *state = vterm_obtain_state(vt);
    static VTermScreenCallbacks callbacks;
    callbacks.settermprop = settermprop;
    vterm_screen_set_callbacks(scr, &callbacks, NULL);
    vterm_screen_reset(scr, 1);
    int r, c;
    long n;
    while (scanf("%d %d %ld", &r, &c, &n) == 3) {
        getchar();
        if (r != rows || c != cols) {
            rows = r;
            cols = c;
            vterm_set_size(vt, rows, cols);
        }
        char *buf = malloc(n > 0 ? (size_t)n : 1);
        if (!buf || fread(buf, 1, (size_t)n, stdin) != (size_t)n) return 1;
        vterm_input_write(vt, buf, (size_t)n);
        free(buf);
        VTermPos pos;
        vterm_state_get_cursorpos(state, &pos);
        VTermValue fg, bg;
        vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &fg);
        vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &bg);
        printf("cursor %d %d %d ", pos.row, pos.col, cursor_visible);
        print_colour(&fg.color, 0);
        putchar(' ');
        print_colour(&bg.color, 1);
        putchar('\n');
        for (int y = 0; y < rows; y++) {
            for (int x = 0; x < cols; x++) {
                VTermScreenCell cell;
                VTermPos p = {y, x};
                vterm_screen_get_cell(scr, p, &cell);
                printf("%s%u/", x ? " " : "", cell.chars[0] ? cell.chars[0] : 32u);
                print_colour(&cell.fg, 0);
                putchar('/');
                print_colour(&cell.bg, 1);
            }
            putchar('\n');
        }
        fflush(stdout);
    }
    vterm_free(vt);
    return 0;
}
