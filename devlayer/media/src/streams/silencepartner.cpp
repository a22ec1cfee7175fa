// CSilenceStream: the partner converter stream drops its pending fade-out
// when the fade back up begins.
#include "velim/cvtstream.h"
#include "velim/silencestream.h"

void CSilenceStream::DiscardPartnerData() {
  if (m_pPartner != nullptr) static_cast<CConverterStream*>(m_pPartner)->DiscardPending();
}
