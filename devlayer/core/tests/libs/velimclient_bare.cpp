// Test client module "velimclient_bare".
#define CLIENT_ID "velimclient_bare"
#define CLIENT_NONE
#include "../client_lib.h"
