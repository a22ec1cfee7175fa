// The voice object's play list: the items the play members queue, played
// on the media resource as one stream list. In list mode the play members
// only queue; PlayList plays what is queued.
#pragma once

class CStream;

class MediaPlayList {
 public:
  MediaPlayList() = default;
  MediaPlayList(const MediaPlayList&) = delete;
  MediaPlayList& operator=(const MediaPlayList&) = delete;
  ~MediaPlayList() { Release(); }

  // Queues a new reference to 'stream'; the list is made on first use.
  bool Add(const CStream& stream);
  // The queued list, null when nothing was queued since the last release.
  CStream* Stream() const { return list_; }
  void Release();

  bool listMode = false;

 private:
  CStream* list_ = nullptr;
};
