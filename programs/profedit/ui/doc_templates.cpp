/*
 * Holds the two fixed templates and picks one by kind. Each pairs a document type with the view
 * that can show it, so a document from one template's makeDoc belongs with the same template's
 * makeView.
 */
#include "doc_templates.h"

namespace profedit {
namespace {

const CDocTemplate kProfileTemplate{
    TemplateKind::Profile, true,
    [] { return std::unique_ptr<CVelimTextDoc>(new CProfEditDoc); },
    [](QWidget* parent, CVelimTextDoc* doc) -> TextView* {
      // The cast relies on doc coming from this template's makeDoc.
      return new CProfEditView(parent, static_cast<CProfEditDoc*>(doc));
    }};

const CDocTemplate kTextTemplate{
    TemplateKind::Text, false,
    [] { return std::make_unique<CVelimTextDoc>(); },
    [](QWidget* parent, CVelimTextDoc* doc) -> TextView* {
      auto* view = new TextView(parent);
      view->SetDocument(doc);
      return view;
    }};

}  // namespace

// The result refers to a static object, so frames can keep the reference.
const CDocTemplate& TemplateOf(TemplateKind kind) {
  return kind == TemplateKind::Profile ? kProfileTemplate : kTextTemplate;
}

}  // namespace profedit
