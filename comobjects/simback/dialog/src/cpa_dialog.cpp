/*
 * Ties each dialog answer to its call-progress result and holds the process-wide pointer to the
 * host that shows the dialog, with a built-in host standing in while that pointer is null.
 */
#include "simback/cpa_dialog.h"

#include <array>
#include <atomic>

namespace simback {
namespace {

constexpr std::array<CpaChoiceInfo, 4> kChoices{{
    {CpaChoice::Connect, "&Connect", 3},
    {CpaChoice::NoConnect, "&No Connect", 7},
    {CpaChoice::GlareConnectedInbound, "Glare - Connected &Inbound", 8},
    {CpaChoice::GlareInboundRinging, "Glare - Inbound &Ringing", 12},
}};

// Answers at once with the button checked at start.
class DefaultCpaHost final : public CpaDialogHost {
 public:
  std::optional<CpaChoice> Run(const CpaDialogModel& model) override { return model.checked; }
  void End() override {}
};

DefaultCpaHost g_defaultHost;
std::atomic<CpaDialogHost*> g_host{nullptr};

}  // namespace

std::span<const CpaChoiceInfo> CpaChoices() { return kChoices; }

int CpaResultOf(CpaChoice choice) {
  for (const CpaChoiceInfo& c : kChoices)
    if (c.choice == choice) return c.result;
  // A value outside the enumeration gives the first row's result, 3, the same as Connect.
  return kChoices[0].result;
}

// The swap is one atomic step, so the pointer returned is exactly the one replaced and can be put
// back later.
CpaDialogHost* SetCpaDialogHost(CpaDialogHost* host) { return g_host.exchange(host); }

CpaDialogHost& CurrentCpaDialogHost() {
  CpaDialogHost* host = g_host.load();
  return host ? *host : g_defaultHost;
}

}  // namespace simback
