// Test client module "velimclient_full".
#define CLIENT_ID "velimclient_full"
#define CLIENT_ALL
#include "../client_lib.h"
