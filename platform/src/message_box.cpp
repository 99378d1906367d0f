// Message boxes: recorded, never shown, answered by their first button or by
// the answers a test scripted.
#include <deque>
#include <mutex>

#include "vplat/fault.h"
#include "vplat/message_box.h"
#include "vplat/message_box_services.h"
#include "vplat/kernel.h"

namespace {

struct Boxes {
  std::mutex m;
  std::vector<vplat::MessageBoxRecord> shown;
  std::deque<int> scripted;
};

Boxes& boxes() {
  static Boxes b;
  return b;
}

std::u16string text_of(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

}  // namespace

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  VPLAT_FAIL_POINT("MessageBoxW", 0);
  // The platform puts "Error" in the title bar of a box without a caption.
  vplat::MessageBoxRecord r{owner, text_of(text), caption ? std::u16string(caption) : u"Error", type};
  Boxes& b = boxes();
  std::lock_guard g(b.m);
  b.shown.push_back(std::move(r));
  if (!b.scripted.empty()) {
    const int answer = b.scripted.front();
    b.scripted.pop_front();
    return answer;
  }
  return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
}

namespace vplat {

std::vector<MessageBoxRecord> message_boxes() {
  Boxes& b = boxes();
  std::lock_guard g(b.m);
  return b.shown;
}

void clear_message_boxes() {
  Boxes& b = boxes();
  std::lock_guard g(b.m);
  b.shown.clear();
  b.scripted.clear();
}

void answer_message_boxes(std::vector<int> answers) {
  Boxes& b = boxes();
  std::lock_guard g(b.m);
  b.scripted.assign(answers.begin(), answers.end());
}

}  // namespace vplat
