%DIR%/‰¹Šy/‹È.mid
%DIR%/chime.WAV
