/*
 * Keeps one stream list between Add and Release; Release nulls it, so a later Add opens another.
 */
#include "media/play_list.h"

#include "velim/streamlist.h"
#include "velim/streammgr.h"

bool MediaPlayList::Add(const CStream& stream) {
  if (!list_ && !CStreamMgr::OpenList(&list_)) return false;
  return CStreamMgr::AddCopy(static_cast<CStreamList&>(*list_), stream);
}

void MediaPlayList::Release() {
  if (!list_) return;
  CStreamMgr::Close(list_);
  list_ = nullptr;
}
