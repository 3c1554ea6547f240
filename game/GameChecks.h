#pragma once
namespace game {
// Registers the setup requirements of the game's scene and templates as
// content checks: `throng check` and every load report them with the file
// and JSON path of the object involved.
void RegisterGameChecks();
}  // namespace game
