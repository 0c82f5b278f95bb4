// The name-entry screen: the full-screen editor for the player's name.
//
// It edits the 13 visible name codes of the profile (bb_quor_QUOR_Username,
// code = character - 32) in place, one slot at a time: up and down step the
// letter under the cursor through a fixed character cycle (with a repeat
// that speeds up while held), left and right move the cursor, delete clears
// a slot and steps back, advance steps on and carries the previous letter
// into an empty slot. Keys, joystick, mouse and touch all work. Finishing
// saves the profile and asks for the scores to be sent with the new name.
//
// The main menu opens it by locking every latch, setting the cursor
// (bb_quor_QUOR_MenuPos entry 47) to 0 and bb_quor_QUOR_OptCred to 3; the
// frame cycle calls bb_quor_EnterName every update until it sets
// bb_quor_QUOR_OptCred back to 0.
//
// State, all in other modules' arrays:
//   bb_quor_QUOR_MenuPos[47]  the cursor, slot 0..12 (MENU_NAME_CURSOR)
//   bb_quor_kdis[0]           one latch shared by every one-shot action
//   bb_quor_kdis[1]           repeat countdown of up/down, frames
//   bb_quor_kdis[2]           the next repeat delay, frames (30, 15, then 2)
//
// The character cycle never produces "?" (code 31):
//   next:     space -> A .. ~ -> A ;  ! .. > -> space ;  @ -> A
//   previous: space -> 9 .. ! -> ~ .. A -> @ -> space
// A code the screen never produces (a hand-edited save) steps like a space.
//
// Main thread only, inside the update.
#pragma once

enum QuorNameEntry {
  NAME_SLOTS = 13,          // visible name codes edited here
  NAME_LATCH = 0,           // bb_quor_kdis entries used by the screen
  NAME_REPEAT = 1,
  NAME_DELAY = 2,
  NAME_FIRST_DELAY = 30,    // frames before the first repeat
  NAME_DELAY_STEP = 15,     // each repeat comes this much sooner ...
  NAME_MIN_DELAY = 2,       // ... down to every 2 frames
  NAME_ENTER_KEY = 13,      // finishes instead of advancing
};

// One frame of the name-entry screen; returns 0.
int bb_quor_EnterName();
