// The 16 keys of the phone's keypad: the character each sends, its button
// and the picture on the button.
#pragma once
#include <array>

struct KeypadKey {
  char key;
  int button;    // control number of the button
  int picture;   // picture number; the button keeps its text without one
};

inline constexpr std::array<KeypadKey, 16> kKeypad{{
    {'1', 1001, 134}, {'2', 1002, 135}, {'3', 1003, 136}, {'A', 1012, 146},
    {'4', 1004, 137}, {'5', 1005, 138}, {'6', 1006, 139}, {'B', 1013, 147},
    {'7', 1007, 140}, {'8', 1008, 141}, {'9', 1009, 142}, {'C', 1014, 148},
    {'*', 1010, 143}, {'0', 1000, 144}, {'#', 1011, 145}, {'D', 1015, 149},
}};
// Keys per keypad row, in the table's order.
inline constexpr int kKeypadColumns = 4;
