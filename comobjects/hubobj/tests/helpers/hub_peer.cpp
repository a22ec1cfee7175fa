// A hub client in a process of its own: connects to the hub on the port
// given, registers under the name given, answers the first message it
// receives with "echo:" and the text, and ends.
//
//   hub_peer <port> <name>
#include "hub_test_support.h"

#include "platform/text.h"

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  using namespace hubtest;
  if (argc != 3) return 2;
  com::ComPtr<IHubObj> hub = CreateHub();
  if (!hub) return 3;
  hub->put_ErrorPopup(VARIANT_FALSE);
  VARIANT addr;
  VariantInit(&addr);
  addr.vt = VT_BSTR;
  addr.bstrVal = com::BstrFromU16(u"127.0.0.1");
  HRESULT hr = hub->HubServerConnect(addr, Int(std::atoi(argv[1])));
  SysFreeString(addr.bstrVal);
  if (FAILED(hr)) return 4;
  if (FAILED(hub->SetName(Text(plat::Utf8ToU16(argv[2]))))) return 5;
  hub->put_MsgEventsEnabled(VARIANT_FALSE);
  LONG got = -1;
  if (FAILED(hub->MsgGet(Int(200), &got)) || got != 0) return 6;
  BSTR text = nullptr, sender = nullptr;
  hub->get_MsgString(&text);
  hub->get_MsgSender(&sender);
  std::u16string reply = u"echo:" + Take(text);
  if (FAILED(hub->MsgSend(Text(Take(sender)), Text(reply)))) return 7;
  return 0;
}
