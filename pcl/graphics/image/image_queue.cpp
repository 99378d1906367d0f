// The image queue and the clip copies of its entries.
#include "image_queue.h"

#include <new>

#include "vplat/ddi/services.h"

namespace vorlgfx {

bool CopyClip(CLIPOBJ* clip, ClipCopy& out) {
  out = ClipCopy{};
  if (!clip) return true;
  out.id = clip->iUniq;
  out.bounds = clip->rclBounds;
  out.dcomplexity = clip->iDComplexity;
  out.fcomplexity = clip->iFComplexity;
  out.mode = clip->iMode;
  out.options = clip->fjOptions;
  if (clip->iDComplexity != DC_COMPLEX) return true;
  PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
  if (!path) return false;
  PATHOBJ_vEnumStart(path);
  PATHDATA data{};
  BOOL more = TRUE;
  while (more) {
    more = PATHOBJ_bEnum(path, &data);
    if (data.count == 0 || !data.pptfx) continue;
    out.path.push_back({data.flags, std::vector<POINTFIX>(data.pptfx, data.pptfx + data.count)});
  }
  EngDeletePath(path);
  return true;
}

ImageQueue::~ImageQueue() { ClearImageQueue(*this); }

ImageQueueEntry* AppendImageQueueEntry(ImageQueue& queue) {
  auto* e = new (std::nothrow) ImageQueueEntry;
  if (!e) return nullptr;
  e->prev = queue.last;
  if (queue.last) queue.last->next = e;
  else queue.first = e;
  queue.last = e;
  ++queue.count;
  return e;
}

int RemoveImageQueueEntry(ImageQueue& queue, ImageQueueEntry* entry) {
  if (!entry || (entry != queue.first && entry != queue.last)) return -1;
  if (entry->prev) entry->prev->next = entry->next;
  else queue.first = entry->next;
  if (entry->next) entry->next->prev = entry->prev;
  else queue.last = entry->prev;
  --queue.count;
  delete entry;
  return 0;
}

void ClearImageQueue(ImageQueue& queue) {
  while (queue.first) RemoveImageQueueEntry(queue, queue.first);
  queue.batch = ImageBatchState{};
}

}  // namespace vorlgfx
