// Serial ports of scripts: the module's start and stop steps.
#pragma once

bool BiSerOnPymStart();
void BiSerOnPymStop();
