#pragma once
// Wires the About window and update checking into the shell's Help menu and
// launch sequence.
namespace AboutSubsystem {

void Install();

} // namespace AboutSubsystem
