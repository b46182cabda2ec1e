// Resource ids of the bar's hosts.
#pragma once

#define IDD_DETACHED_CONTAINER 249
#define IDI_DETACHED_CONTAINER 236
