#pragma once
// The callback through which switches, faders and knobs show the parameter they are touched or
// hovered over on the instrument's two-line display. Called on the editor's thread with the
// parameter index of the control's first bound state (-1 when unbound); the plug-in's callback
// does nothing for null user data, and the controls never call it while their data is null.
using DisplayCallback = void (*)(void* userData, int paramIdx);
