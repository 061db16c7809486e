#pragma once
#include "QMRVst2Interface.h"
