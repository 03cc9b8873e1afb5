-- The query fields of the case list that the command-line host shows
-- (stored query "Cases" in resources/defaults/<engine>/host.sql). Same
-- format as metadata.sql (see its header).

INSERT INTO QueryField (FromName, EntityFieldName, OrderNum, Name, FieldType, IsFix, Flags) VALUES
  ('CaseInfo', '#CaseInfo.ID#', 1, 'ID', 20, 1, 0),
  ('CaseInfo', '#CaseInfo.SiteID#', 2, 'SiteID', 10, 0, 0),
  ('CaseInfo', '#CaseInfo.IPNO#', 3, 'IPNO', 20, 0, 0),
  ('CaseInfo', '#CaseInfo.AppNO#', 4, 'AppNO', 20, 0, 0),
  ('CaseInfo', '#CaseInfo.PubNO#', 5, 'PubNO', 20, 0, 0),
  ('CaseInfo', '#CaseInfo.RegNO#', 6, 'RegNO', 20, 0, 0),
  ('CaseInfo', '#CaseInfo.DownloadStatusID#', 7, 'DownloadStatusID', 10, 0, 0),
  ('CaseInfo', '#CaseInfo.CreatedOn#', 8, 'CreatedOn', 30, 0, 0);
