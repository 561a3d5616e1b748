#pragma once
// What a run that ended unfinished (a killed process, a full disk) left among the player's files.

namespace core {

// Removes, of runs that have ended, the siblings of the data root's and each instance's records, the
// pending downloads of the content folders and the downloads of a pack update's staging folder: only
// what carries this program's own names and its writer's process id, so a file of the player's with a
// like name stays. Files an update had set aside stay with their folder: they may be the player's only
// copy.
void sweep_abandoned_leftovers();

}  // namespace core
