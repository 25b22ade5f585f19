%DIR%/“Ç‚Ý•¨.txt
%DIR%/notes.txt
%DIR%/“Ç‚Ý•¨.txt
