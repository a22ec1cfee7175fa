// Message boxes of the panel process as Qt dialogs.
#pragma once

void InstallQtMessageBoxHook();
