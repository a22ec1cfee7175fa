// The phone's pictures by number: the application icon (101), the six hook
// icons (102-107) and the keypad's key faces (134-149). They are drawn, not
// read from files; a loader that answers a null picture stands for one that
// could not be loaded.
#pragma once
#include <QPixmap>
#include <functional>

using PictureLoader = std::function<QPixmap(int number)>;

// The phone's own pictures; null for a number it has none for.
QPixmap PhonePicture(int number);

inline constexpr int kAppIcon = 101;
inline constexpr int kHookIconSize = 32;
