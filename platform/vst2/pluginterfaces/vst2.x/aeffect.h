#define FST2VST 1
#include <pluginterfaces/fst/aeffect.h>
