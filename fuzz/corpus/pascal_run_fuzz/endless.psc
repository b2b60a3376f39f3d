while True do begin end;
