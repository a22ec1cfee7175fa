// The GammaFax library's channels and fax queue: a submitted queue record
// is worked at once, as the library works alone, and leaves the channel's
// events (information exchange, a page break per page, call termination)
// for grtGetEvent. A send counts the pages of its TIFF file; a receive
// writes a one-page TIFF file where the record names it.
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fax/tiff_pages.h"
#include "gfax/gfax_queue.h"
#include "sim/gfax_scenario.h"
#include "vendor/gammafax.h"

namespace {

constexpr int kQueueEmpty = 114;
constexpr int kNoChannel = 101;
constexpr int kOpSend = 1;
constexpr char kRemoteId[] = "SIM REMOTE FAX";
constexpr int kFileNotFound = 2;

// Only the information exchange carries data; page breaks and call termination have none.
struct Event {
  int type;
  std::vector<char> data;
};

// Keeps the record as the application gave it apart from the one holding results, so tests can
// read the input unchanged. nextStatus serves one submission.
struct Channel {
  bool running = false;
  int nextStatus = 0;
  bool submitted = false;
  GFQRECORD asSubmitted{};
  GFQRECORD result{};
  std::deque<Event> events;
  Event current;  // what the last grtGetEvent pointed at
};

// The lock guards every field here, including the channels in the map.
struct Queue {
  std::mutex lock;
  int channels = 0;
  std::map<int, Channel> byChannel;
};

Queue& TheQueue() {
  static Queue q;
  return q;
}

// The caller must hold the lock. Channels count from 1: with four of them, 0 and 5 give null. A
// valid channel is created on first use, and its pointer stays good as others are added, since map
// nodes do not move.
Channel* Find(Queue& q, int channel) {
  if (channel < 1 || channel > q.channels) return nullptr;
  return &q.byChannel[channel];
}

// A record field may fill its array with no terminator, so the length is bounded by the array
// size.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// Works a submitted record: its results and the events it leaves.
void Work(Channel& c, const GFQRECORD& record) {
  c.asSubmitted = record;
  c.submitted = true;
  c.result = record;
  GFQRECORD& r = c.result;
  std::snprintf(r.received_csid, sizeof r.received_csid, "%s", kRemoteId);
  // The scenario's status applies to this record only; the next one starts from 0 again.
  r.status = static_cast<int16_t>(c.nextStatus);
  c.nextStatus = 0;
  int pages = 0;
  std::string why;
  std::vector<simboard::FaxPage> doc;
  if (record.operation == kOpSend) {
    // A failed read sets the status only when the scenario has not already chosen one. A readable
    // three-page file with status 0 gives items_sent 3 and five events: the information exchange,
    // three page breaks and the call termination.
    if (simboard::ReadTiffFile(Field(record.fn_send, sizeof record.fn_send), &doc, &why))
      pages = static_cast<int>(doc.size());
    else if (r.status == 0)
      r.status = kFileNotFound;
    r.items_sent = static_cast<int16_t>(r.status == 0 ? pages : 0);
    r.items_received = 0;
  } else {
    doc.push_back(simboard::FaxPage::Blank("received", false));
    // With a status set by the scenario the write is skipped, so a receive made to fail leaves no
    // file.
    if (r.status == 0 && !simboard::WriteTiffFile(Field(record.fn_received, sizeof record.fn_received), doc, &why))
      r.status = kFileNotFound;
    pages = r.status == 0 ? 1 : 0;
    r.items_received = static_cast<int16_t>(pages);
    r.items_sent = 0;
  }
  GRT_INFO_DATA info{};
  std::snprintf(info.rcsid, sizeof info.rcsid, "%s", kRemoteId);
  // The structure is stored as raw bytes, which grtGetEvent hands out through pData and
  // grtProcessInfoEvent copies back.
  const char* bytes = reinterpret_cast<const char*>(&info);
  c.events.push_back({GRT_INFO_EXCHANGE, std::vector<char>(bytes, bytes + sizeof info)});
  for (int i = 0; i < pages; ++i) c.events.push_back({GRT_PAGE_BREAK, {}});
  c.events.push_back({GRT_CALL_TERM, {}});
}

}  // namespace

namespace simgfax {
// Also called by simgfax_reset while it holds the bus lock, so code holding this lock must not
// take the bus lock.
void ResetQueue() {
  Queue& q = TheQueue();
  std::lock_guard guard(q.lock);
  q.channels = 0;
  q.byChannel.clear();
}
}  // namespace simgfax

extern "C" {

int gfdQueryStatus(int) {
  Queue& q = TheQueue();
  std::lock_guard guard(q.lock);
  return q.channels > 0 ? 0 : -1;
}

int gfdGetMemNumChannel(int) {
  Queue& q = TheQueue();
  std::lock_guard guard(q.lock);
  return q.channels;
}

int grtInit(int first, int last, int) {
  Queue& q = TheQueue();
  std::lock_guard guard(q.lock);
  // The whole range is checked before any channel is marked, so a refused call starts none of
  // them.
  if (first < 1 || last < first || last > q.channels) return kNoChannel;
  for (int ch = first; ch <= last; ++ch) q.byChannel[ch].running = true;
  return 0;
}

// Channels outside the configured range are skipped without an error. Unread events are dropped,
// but the last submitted record and its result stay readable.
int grtStop(int first, int last) {
  Queue& q = TheQueue();
  std::lock_guard guard(q.lock);
  for (int ch = first; ch <= last; ++ch)
    if (Channel* c = Find(q, ch)) c->running = false, c->events.clear();
  return 0;
}

void gfqClearRec(GFQRECORD* record) {
  if (record) *record = GFQRECORD{};
}

int grtSubmitFax(int channel, GFQRECORD* record) {
  Queue& q = TheQueue();
  std::lock_guard guard(q.lock);
  Channel* c = Find(q, channel);
  if (!c || !c->running || !record) return kNoChannel;
  // The work is done before returning, so all events are already queued when the caller first
  // polls. A later submission adds its events behind unread ones but overwrites the stored result.
  Work(*c, *record);
  return 0;
}

int grtGetEvent(int channel, int, GRT_EVENT* event) {
  Queue& q = TheQueue();
  std::lock_guard guard(q.lock);
  Channel* c = Find(q, channel);
  if (!c || !event) return kNoChannel;
  if (c->events.empty()) return kQueueEmpty;
  // The event is copied out of the queue before the pop because pData points into it. The pointer
  // holds until the next event is fetched from this channel, or a reset.
  c->current = c->events.front();
  c->events.pop_front();
  event->event_type = c->current.type;
  event->chan = channel;
  event->num_bytes = static_cast<int>(c->current.data.size());
  event->pData = c->current.data.empty() ? nullptr : c->current.data.data();
  return 0;
}

// The event only names the channel; the results come from its latest submission. Just four fields
// are written, so the rest of the caller's record is kept.
int grtProcessCallTermEvent(GRT_EVENT* event, GFQRECORD* record) {
  Queue& q = TheQueue();
  std::lock_guard guard(q.lock);
  Channel* c = event ? Find(q, event->chan) : nullptr;
  if (!c || !record || !c->submitted) return kNoChannel;
  std::memcpy(record->received_csid, c->result.received_csid, sizeof record->received_csid);
  record->status = c->result.status;
  record->items_sent = c->result.items_sent;
  record->items_received = c->result.items_received;
  return 0;
}

int grtProcessInfoEvent(GRT_EVENT* event, GRT_INFO_DATA* info) {
  // Events without data have a null pData and are refused here. The data belongs to the channel,
  // so call this before fetching its next event.
  if (!event || !info || !event->pData || event->num_bytes < static_cast<int>(sizeof *info)) return kNoChannel;
  std::memcpy(info, event->pData, sizeof *info);
  return 0;
}

int grtProcessRecvDISEvent(GRT_EVENT* event, unsigned char*) { return event ? 0 : kNoChannel; }
int grtProcessRecvDCSEvent(GRT_EVENT* event, unsigned char*) { return event ? 0 : kNoChannel; }

void simgfax_set_channels(int count) {
  Queue& q = TheQueue();
  std::lock_guard guard(q.lock);
  // Lowering the count keeps the state of higher channels, but Find no longer reaches them.
  q.channels = count;
}

bool simgfax_submitted(int channel, GFQRECORD* record) {
  Queue& q = TheQueue();
  std::lock_guard guard(q.lock);
  Channel* c = Find(q, channel);
  if (!c || !c->submitted || !record) return false;
  *record = c->asSubmitted;
  return true;
}

// A channel outside the configured range is ignored, so set the channel count first.
void simgfax_next_status(int channel, int status) {
  Queue& q = TheQueue();
  std::lock_guard guard(q.lock);
  if (Channel* c = Find(q, channel)) c->nextStatus = status;
}

int simgfax_running_channels() {
  Queue& q = TheQueue();
  std::lock_guard guard(q.lock);
  int n = 0;
  // Adds 1 for each running channel, as a bool converts to 0 or 1.
  for (auto& [ch, c] : q.byChannel) n += c.running;
  return n;
}
}
