// The GIF decoder is not written yet: no GIF file gives a picture.
#include "doc_image.h"

ImageFrame* ImgDecodeGif(PresSpace*, ImageRef*, Frame*, int) { return nullptr; }
