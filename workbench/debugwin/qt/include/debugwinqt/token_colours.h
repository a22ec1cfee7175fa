// Which of the text colours each QEL token class is painted with.
#pragma once
#include <QColor>

#include "wbshell/text_colors.h"

wb::TextKind TextKindOfClass(int tokenClass);
QColor ToQColor(wb::ColorRef c);
