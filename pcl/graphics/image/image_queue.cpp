// The image queue and the clip copies of its entries.
#include "image/image_queue.h"

#include <new>

namespace vorlgfx {

// Keeps entries in a doubly linked list that owns them: appending allocates at the tail, removing
// unlinks and deletes, and clearing, which the destructor also runs, removes from the front until
// none is left.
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
  // Only an end can be removed; an entry between others gets -1 and stays.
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
