var Y, M, D, H, N, S, MS: Integer;
    Stamp: Double;
begin
  Stamp := EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 58, 999);
  DecodeDate(Stamp, Y, M, D);
  DecodeTime(Stamp, H, N, S, MS);
  ShowMessage(Format('%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%.3d', [Y, M, D, H, N, S, MS]));
  ShowMessage(FormatDateTime('dddd, mmmm d, yyyy', Stamp));
  ShowMessage(DayOfWeek(Stamp));
end.
