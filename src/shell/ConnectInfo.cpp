/*
 * Defines the single global login record that the header declares extern.
 */
#include "ConnectInfo.h"

TConnectInfo ConnectInfo;
