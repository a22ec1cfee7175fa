// The About box (dialog 124).
#pragma once
class QWidget;

void show_about(QWidget* owner);
