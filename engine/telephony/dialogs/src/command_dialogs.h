// The dialogs as objects, for the plain functions and the tests.
#pragma once
#include <functional>
#include <memory>

#include <QDialog>

#include "resmgr_rows.h"

// Hands the reset of a scripts' device to the engine thread; 1 done.
using ResetRequest = std::function<long(RESTYPE type, int index)>;

std::unique_ptr<QDialog> make_resmgr_dialog(QWidget* owner, ScriptDevLookup lookup, ResetRequest reset);
std::unique_ptr<QDialog> make_media_commands(QWidget* owner, int index);
std::unique_ptr<QDialog> make_trunk_commands(QWidget* owner, int index);
