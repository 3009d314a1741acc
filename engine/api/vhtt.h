// Time trace of the engine's phases, as the task set-up asks for it.
#pragma once

// Makes the invocation's time-trace table when a time-trace switch is on.
void vhtt_create();
