var ext = 41
