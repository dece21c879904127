// Running out of memory costs at most the action under way, never the song:
// a reserve is given back to the program when an allocation fails, the
// action that failed is taken back, undo steps make room again, and when
// nothing can make room the song is saved as at a hang-up and the program
// ends with a message.
#pragma once

// Bytes held back for the moment memory runs out: more than the largest
// undo step, so the action that meets the limit can still finish.
constexpr unsigned long MEMORY_RESERVE_BYTES = 12ul << 20;

// Takes the reserve and sets the new-handler and the terminate handler.
// Called again it only takes the reserve back when it was spent.
void guard_memory();
// Between actions: when the reserve was spent, the oldest undo steps go
// until it can be taken again, and the bottom border says so.
void after_action_memory();
// The action under way threw std::bad_alloc: it is taken back, undo steps
// make room, and the bottom border says so; when even that finds no room
// the song is saved and the program ends (out_of_memory_exit).
void recover_from_no_memory();
// The emergency save, and the end with a message that says where the song
// went.
[[noreturn]] void out_of_memory_exit();
