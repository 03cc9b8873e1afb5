-- The stored case list of the command-line host: every case with its site,
-- numbers and download state, oldest first, fifty to a page. Its fields are
-- the query fields of "CaseInfo" in the metadata (resources/metadata/host.sql).
INSERT INTO Query (ID, OrderNum, Name, FromName, QueryType, SearchOnClick, RecordsPerPage, LayoutXml, OrderByXml, CFlags) VALUES
  ('{00000000-0500-0000-0000-000000000001}', 1, 'Cases', 'CaseInfo', 1, 0, 50,
   '<L><LayoutField Name="ID"/><LayoutField Name="SiteID"/><LayoutField Name="IPNO"/><LayoutField Name="AppNO"/><LayoutField Name="PubNO"/><LayoutField Name="RegNO"/><LayoutField Name="DownloadStatusID"/></L>',
   'CreatedOn, ID', 0);
