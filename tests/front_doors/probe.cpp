// One include, named by the probe's target: whether that target reaches the
// header decides whether it builds.
#include PROBE_HEADER
