#pragma once
// Every ready-made control class of the framework, for code that builds controls by name.
#include "wdl/IPlug/IBitmapControls.h"
#include "wdl/IPlug/IControl.h"
#include "wdl/IPlug/IGroupControls.h"
#include "wdl/IPlug/IKnobControls.h"
#include "wdl/IPlug/ITextControls.h"
