/* Sets FST2VST, then hands over to the fst library's own aeffectx.h. */
#define FST2VST 1
#include <pluginterfaces/fst/aeffectx.h>
