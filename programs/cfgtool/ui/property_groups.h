// The property groups of the main window, in its order: name, description
// and the page that edits the group's keys.
#pragma once
#include <QDialog>
#include <functional>
#include <memory>
#include <span>

namespace cfgtool {

struct PropertyGroup {
  const char* name;
  const char* description;
  std::function<std::unique_ptr<QDialog>(QWidget* parent)> page;
};

std::span<const PropertyGroup> PropertyGroups();

}  // namespace cfgtool
