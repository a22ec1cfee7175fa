// The two document templates: the profile (editable, with the profile menu)
// and the text of the read-only windows. A template makes the document and
// the view of a new window.
#pragma once
#include <QWidget>
#include <functional>
#include <memory>

#include "profile_view.h"

namespace profedit {

enum class TemplateKind { Profile, Text };

struct CDocTemplate {
  TemplateKind kind;
  // The profile menu while its window is active; else the frame's.
  bool hasOwnMenu;
  std::function<std::unique_ptr<CVelimTextDoc>()> makeDoc;
  std::function<TextView*(QWidget* parent, CVelimTextDoc* doc)> makeView;
};

const CDocTemplate& TemplateOf(TemplateKind kind);

}  // namespace profedit
