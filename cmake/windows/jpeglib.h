// JUCE reads libjpeg's header inside a namespace of its own, after the Windows headers have
// declared libjpeg's `boolean` outside it: the namespace needs the name as well.
typedef ::boolean boolean;
#include_next <jpeglib.h>
