// Fuzz entry point of the print runner's document reader: any bytes as a
// document. A refusal must say why; an accepted document must hold pages.
// What is JSON is the parser's call on the whole text: the reader never
// calls JSON what the parser refuses, nor refuses as no JSON what it takes.
// What it accepts the printer can hold: no NUL in a string, coordinates
// within reach, transforms the device can invert.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "document.h"

namespace {

bool holdable(const std::string& s) { return s.find('\0') == std::string::npos; }
// As the reader reckons the limit, to the last bit.
bool holdable(double v, const runner::Document& doc) { return std::abs(v) <= doc.reach(runner::kFinestResolution); }

bool holdable(const runner::Item& item, const runner::Document& doc) {
  if (const auto* t = std::get_if<runner::Text>(&item))
    return holdable(t->text) && holdable(t->font.face) && holdable(t->x, doc) && holdable(t->y, doc) &&
           t->font.size > 0 && t->font.size <= runner::kLargestPageCoordinate / runner::kFinestResolution * 72;
  if (const auto* s = std::get_if<runner::Shape>(&item)) {
    for (const auto& p : s->points)
      if (!holdable(p[0], doc) || !holdable(p[1], doc)) return false;
    for (const auto& g : s->segments)
      for (const double v : g.v)
        if (!holdable(v, doc)) return false;
    return holdable(s->x, doc) && holdable(s->y, doc) && holdable(s->x + s->w, doc) &&
           holdable(s->y + s->h, doc) && (!s->pen || holdable(s->pen->width, doc));
  }
  if (const auto* i = std::get_if<runner::Image>(&item))
    return holdable(i->file.string()) && holdable(i->x, doc) && holdable(i->y, doc);
  if (const auto* t = std::get_if<runner::Transform>(&item)) {
    const auto f = [&](int k) { return static_cast<double>(static_cast<float>(t->matrix[k])); };
    return t->reset || f(0) * f(3) - f(1) * f(2) != 0;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto doc = runner::parse_document(text, ".", error);
  if (!doc && error.empty()) std::abort();
  if (doc && doc->page_count() == 0) std::abort();
  const auto pages = doc ? runner::read_every_page(*doc, error) : std::nullopt;
  if (doc && !pages && error.empty()) std::abort();
  if (pages && pages->size() != doc->page_count()) std::abort();
  if (pages && !holdable(doc->title)) std::abort();
  for (const auto& page : pages ? *pages : std::vector<runner::Page>{})
    for (const auto& item : page.items)
      if (!holdable(item, *doc)) std::abort();
  const bool json = nlohmann::json::accept(text.begin(), text.end());
  if (json && error == "document: not valid JSON") std::abort();
  if (!json && pages) std::abort();
  return 0;
}
