#pragma once

// A crowded view for the client's frame: every player and non-player
// character slot filled with a figure inside the view, some gliding and some
// in the attack pose, a full message log, text in the chat entry, and the own
// figure walking a small square so that the map scrolls.

// Loads the game's sheets into the client's handle tables; false on failure.
bool LoadGameSheets();

// Fills the client-wide state for the first frame.
void SetUpBusyScene();

// What the server's records and the held direction keys would change before
// the given frame: new glide targets, attacks, the next own step.
void StirScene(int frame);
