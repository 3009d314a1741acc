// Interrupt signals of the engine, as the call wrapper switches them.
#pragma once

// Installs (1) or removes (0) the interrupt handlers for the current invocation.
void vhintr_handlers(int on);
