#pragma once
#include "platform/engine/scene.h"
