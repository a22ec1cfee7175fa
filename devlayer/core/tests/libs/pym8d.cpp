// Test client module "pym8d".
#define CLIENT_ID "pym8d"
#define CLIENT_ALL
#include "../client_lib.h"
