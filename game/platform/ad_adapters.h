// The four ad adapters, one per network, each over its network of the simulated ad service
// (sim_ad_network.h), in their own files. They keep the state the advert manager consults
// and report clicks to the click guard through `onClick`.
#pragma once

#include "game/platform/arcade_ads.h"
#include "game/platform/facebook_ads.h"
#include "game/platform/google_ads.h"
#include "game/platform/iron_source_ads.h"
