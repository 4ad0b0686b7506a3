// The window system core: everything a program of the suite includes.
#pragma once
#include "vu_types.h"
#include "vu_msgs.h"
#include "vu_rect.h"
#include "vu_anchor.h"
#include "vu_window.h"
#include "vu_queue.h"
#include "vu_dos.h"
#include "vu_profile.h"
#include "vu_resource.h"
#include "vu_codepage.h"
